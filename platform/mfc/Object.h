// CObject and run-time class names (DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC).
// The class records are constant-initialised, so they are usable from any static initialiser
// and from any thread.
#pragma once
#include "platform/win32/types.h"

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
};

// The record is defined where the class is declared, so IMPLEMENT_DYNAMIC has nothing left to
// do; its base class is named as in the framework, and nothing walks the chain.
#define DECLARE_DYNAMIC(class_name)                                    \
 public:                                                               \
  const CRuntimeClass* GetRuntimeClass() const override {              \
    static constexpr CRuntimeClass record = {#class_name};             \
    return &record;                                                    \
  }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)

class CObject {
 public:
  virtual const CRuntimeClass* GetRuntimeClass() const {
    static constexpr CRuntimeClass record = {"CObject"};
    return &record;
  }
  virtual ~CObject() = default;

  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

 protected:
  CObject() = default;
};
