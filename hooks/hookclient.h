// HookClient: what the four hook clients share. A client hooks one message of one window:
// StartHook stores the handle and attaches (an attach error reaches the caller, the handle stays
// stored); UnHook detaches and forgets the handle; an object that ends while hooked unhooks
// itself. Every client answers MsgResponse with post-processing for its own message (the window
// handles the message first) and returns 0 from WindowProc.
#pragma once

#include <QObject>

#include "hooks/msubclass.h"

namespace ombrix {

class HookClient : public QObject, public ISubclass {
  Q_OBJECT
 public:
  ~HookClient() override;

  EMsgResponse MsgResponse() override;
  void setMsgResponse(EMsgResponse) override {}  // accepted and ignored

  void UnHook();
  // The window hooked (0 when not hooked).
  WindowHandle hookedWindow() const { return hwnd_; }
  uint32_t hookedMessage() const { return message_; }

 protected:
  HookClient(uint32_t message, QObject *parent);
  void startHook(WindowHandle hwnd);

 private:
  const uint32_t message_;
  WindowHandle hwnd_ = 0;
};

}  // namespace ombrix
