// CObject and run-time class names (DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC).
// The class records are constant-initialised, so they are usable from any static initialiser
// and from any thread.
#pragma once
#include "platform/win32/types.h"

class CObject;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
};

#define DECLARE_DYNAMIC(class_name)             \
 public:                                        \
  static const CRuntimeClass class##class_name; \
  const CRuntimeClass* GetRuntimeClass() const override;

// The base class is named as in the framework; nothing walks the chain.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                    \
  const CRuntimeClass class_name::class##class_name = {#class_name};      \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return &class##class_name; }

class CObject {
 public:
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;

  static const CRuntimeClass classCObject;

  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

 protected:
  CObject() = default;
};
