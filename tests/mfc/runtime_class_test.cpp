// Run-time class names of classes derived from the framework's.
#include <gtest/gtest.h>

#include "platform/mfc/afxwin.h"

namespace {

class CTestDlgEx : public CDialog {
  DECLARE_DYNAMIC(CTestDlgEx)

 public:
  CTestDlgEx() : CDialog(1) {}
};
IMPLEMENT_DYNAMIC(CTestDlgEx, CDialog)

class CTestBtnEx : public CButton {
  DECLARE_DYNAMIC(CTestBtnEx)
};
IMPLEMENT_DYNAMIC(CTestBtnEx, CButton)

class CPlain : public CButton {};  // no run-time information of its own

// Each object is built with its default constructor and asked for the name recorded in the
// run-time class it reports.
TEST(RuntimeClass, NamesComeOutAsDeclared) {
  CTestDlgEx dlg;
  CTestBtnEx btn;
  CPlain plain;
  CProgressCtrl progress;
  CStatic label;
  EXPECT_STREQ(dlg.GetRuntimeClass()->m_lpszClassName, "CTestDlgEx");
  EXPECT_STREQ(btn.GetRuntimeClass()->m_lpszClassName, "CTestBtnEx");
  // CPlain declares no run-time information of its own, so the call resolves to its base's and the
  // name comes out as "CButton".
  EXPECT_STREQ(plain.GetRuntimeClass()->m_lpszClassName, "CButton");
  EXPECT_STREQ(progress.GetRuntimeClass()->m_lpszClassName, "CProgressCtrl");
  EXPECT_STREQ(label.GetRuntimeClass()->m_lpszClassName, "CStatic");
}

}  // namespace
