/*
 * Defines CObject's own class record and run-time class lookup.
 */
#include "platform/mfc/Object.h"

const CRuntimeClass CObject::classCObject = {"CObject"};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
