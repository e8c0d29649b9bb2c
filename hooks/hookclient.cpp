#include "hooks/hookclient.h"

namespace ombrix {

HookClient::HookClient(uint32_t message, QObject *parent) : QObject(parent), message_(message) {}

HookClient::~HookClient() {
  if (hwnd_ != 0) UnHook();
}

EMsgResponse HookClient::MsgResponse() {
  return MSubclass::CurrentMessage() == message_ ? eMsgResponse_Postprocess : eMsgResponse_Consume;
}

void HookClient::startHook(WindowHandle hwnd) {
  hwnd_ = hwnd;
  MSubclass::AttachMessage(this, hwnd, message_);
}

void HookClient::UnHook() {
  const WindowHandle hwnd = hwnd_;
  MSubclass::DetachMessage(this, hwnd, message_);
  hwnd_ = 0;
  // Size limits follow the hooks at once (a window that lost its limit hook gets its own back).
  refreshSizeLimits(hwnd);
}

}  // namespace ombrix
