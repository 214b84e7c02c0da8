/*
 * Runs the crash-report dialog with one upload attempt at a time. OnInitDialog skins and places
 * the controls and copies the window handles the worker may use; OnSendClicked switches to the
 * sending view and starts SendReportThread with the dialog as its ReportSource. The worker moves
 * the bar through OnProgress and posts WM_SEND_RESULT through ReportResult, which OnSendResult
 * turns into closing on success or a retry button on failure. After the modal run, FinishAttempt
 * stops and waits for any worker still running.
 */
#include "app/BugpostDlg.h"

#include <algorithm>
#include <cmath>

#include "app/SendReportThread.h"
#include "app/resource.h"

namespace {
constexpr char16_t kHeadline[] = u"程序崩溃啦，囧。。";
constexpr char16_t kInvitation[] = u"希望您将此错误报告发送给我们，帮助我们做得更好！";
constexpr char16_t kSending[] = u"正在发送崩溃报告，请稍候...";
constexpr char16_t kSent[] = u"发送完成！";
constexpr char16_t kFailed[] = u"发送失败！";
constexpr char16_t kRetry[] = u"重试";
constexpr COLORREF kTextGrey = RGB(102, 102, 102);
}  // namespace

BEGIN_MESSAGE_MAP(CBugpostDlg, CDlgEx)
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDC_BTN_SEND, &CBugpostDlg::OnSendClicked)
  ON_MESSAGE(WM_SEND_RESULT, &CBugpostDlg::OnSendResult)
END_MESSAGE_MAP()

CBugpostDlg::CBugpostDlg(CWnd* pParent) : CDlgEx(IDD_BUGPOST_DIALOG, pParent) {
  m_hAppIcon = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

// Only the handle is closed; a running thread is not waited for here, which is why the application
// calls FinishAttempt before this object goes away.
CBugpostDlg::~CBugpostDlg() {
  if (m_hWorker) ::CloseHandle(m_hWorker);
}

void CBugpostDlg::DoDataExchange(CDataExchange* pDX) {
  CDlgEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BTN_SEND, m_btnSend);
  DDX_Control(pDX, IDC_ST_MESSAGE, m_stMessage);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_ST_HEADLINE, m_stHeadline);
}

BOOL CBugpostDlg::OnInitDialog() {
  CDlgEx::OnInitDialog();
  SetIcon(m_hAppIcon, TRUE);

  m_nCaptionHeight = 40;
  m_nSysBtnRight = 0;
  m_nSysBtnTop = 0;
  m_nBorder = 0;
  SetSkin();

  m_btnSend.LoadStateBitmap(IDB_SEND_BUTTON, TRUE);
  m_btnSend.m_clrText = RGB(255, 255, 255);
  m_btnSend.MoveWindow(150, 210, 100, 32);

  m_stHeadline.m_strText = kHeadline;
  m_stHeadline.InvalidateRect(nullptr, TRUE);
  m_stHeadline.m_clrText = kTextGrey;
  m_stHeadline.m_nFontWeight = 500;
  m_stHeadline.m_nFontHeight = 20;
  m_stHeadline.MoveWindow(30, 70, 300, 22);

  m_stMessage.m_strText = kInvitation;
  m_stMessage.InvalidateRect(nullptr, TRUE);
  m_stMessage.m_clrText = kTextGrey;
  m_stMessage.MoveWindow(30, 100, 340, 80);

  m_progress.SetSkin();
  m_progress.MoveWindow(35, 130, 330, 8);
  m_progress.ShowWindow(SW_HIDE);

  m_hWndSelf = GetSafeHwnd();
  m_hWndProgress = m_progress.GetSafeHwnd();
  return TRUE;
}

// Close and Esc end the dialog even during an upload; the worker is left to FinishAttempt
// afterwards.
void CBugpostDlg::OnCancel() { CDlgEx::OnCancel(); }

void CBugpostDlg::SetMessageText(const CString& text) {
  m_stMessage.m_strText = text;
  m_stMessage.InvalidateRect(nullptr, TRUE);
}

void CBugpostDlg::OnSendClicked() {
  if (m_bSending) return;
  m_bSending = true;

  m_btnSend.ShowWindow(SW_HIDE);
  m_stHeadline.ShowWindow(SW_HIDE);
  // The message shrinks to one line at y 110 to 126, just above the bar placed at y 130 to 138.
  m_stMessage.MoveWindow(40, 110, 320, 16);
  SetMessageText(kSending);
  m_progress.ShowWindow(SW_SHOW);

  if (m_hWorker) {  // the last attempt's thread has posted its result and is ending
    ::CloseHandle(m_hWorker);
    m_hWorker = nullptr;
  }
  // Cleared for each attempt, so a retry after a stopped worker does not stop at once.
  stopRequested = false;
  // The cast matters: the thread converts its argument back to ReportSource*, and that base's
  // address within this object may differ from the dialog's own.
  m_hWorker = ::CreateThread(nullptr, 0, SendReportThread, static_cast<ReportSource*>(this), 0, nullptr);
  // Without a thread no result would ever come: fail the attempt now instead of hanging.
  if (!m_hWorker) ShowFailure();
}

LRESULT CBugpostDlg::OnSendResult(WPARAM wParam, LPARAM /*lParam*/) {
  m_bSending = false;
  // Only 1 counts as accepted; any other value shows the failure view.
  if (wParam == 1) {
    SetMessageText(kSent);
    OnSysClose();
  } else {
    ShowFailure();
  }
  return 0;
}

void CBugpostDlg::ShowFailure() {
  // Cleared here as well because a failed CreateThread comes straight here, with no WM_SEND_RESULT
  // to clear it.
  m_bSending = false;
  SetMessageText(kFailed);
  m_btnSend.ShowWindow(SW_SHOW);
  // Hiding it during the attempt took its focus; give it back so Space retries as Enter does.
  m_btnSend.SetFocus();
  m_btnSend.m_strText = kRetry;
  m_btnSend.InvalidateRect(nullptr, TRUE);
}

void CBugpostDlg::OnPaint() {
  if (!IsIconic()) {
    Default();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  int cxIcon = ::GetSystemMetrics(SM_CXICON);
  int cyIcon = ::GetSystemMetrics(SM_CYICON);
  CRect rect;
  GetClientRect(&rect);
  // Centres the icon: a 400-pixel-wide client area and a 32-pixel icon give x = (400 - 32 + 1) / 2
  // = 184.
  int x = (rect.Width() - cxIcon + 1) / 2;
  int y = (rect.Height() - cyIcon + 1) / 2;
  dc.DrawIcon(x, y, m_hAppIcon);
}

HCURSOR CBugpostDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hAppIcon); }

void CBugpostDlg::OnStart() {}

void CBugpostDlg::OnFinish(bool /*flag*/, int /*code*/) {}

void CBugpostDlg::OnProgress(double total, double now) {
  // A total of 0 makes the quotient no number, whose conversion to an integer is undefined.
  WPARAM pos = 0;
  if (total > 0 && std::isfinite(now)) {
    // Example: now 512 of total 2048 gives 25; a now past the total is clamped to 100.
    double percent = std::clamp(now / total * 100.0, 0.0, 100.0);
    pos = static_cast<WPARAM>(static_cast<int>(percent));
  }
  ::SendMessageW(m_hWndProgress, PBM_SETPOS, pos, 0);
}

std::string CBugpostDlg::BasePath() const { return m_strBasePath; }

// Posted rather than sent, so the worker never waits on the UI thread for its last call.
void CBugpostDlg::ReportResult(bool accepted) { ::PostMessageW(m_hWndSelf, WM_SEND_RESULT, accepted ? 1 : 0, 0); }

UploadCallback& CBugpostDlg::Callback() { return *this; }

bool CBugpostDlg::FinishAttempt(DWORD timeoutMs) {
  if (!m_hWorker) return true;
  // A worker that has already ended needs no stop request; otherwise the flag is set and the wait
  // is bounded by timeoutMs.
  if (::WaitForSingleObject(m_hWorker, 0) == WAIT_OBJECT_0) return true;
  stopRequested = true;
  return ::WaitForSingleObject(m_hWorker, timeoutMs) == WAIT_OBJECT_0;
}
