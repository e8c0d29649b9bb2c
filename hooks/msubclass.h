// Message hooks: objects that watch and change the messages of a window they do not own.
//
// AttachMessage replaces the window's procedure with SubclassWindowProc, which hands each
// attached message to the attached clients and to the window's previous procedure in the order
// the clients ask for (EMsgResponse). All hook state lives on the hooked window as window
// properties, so one dispatching procedure serves any number of windows and clients:
//   "<h>"                 previous window procedure
//   "C<h>"                number of attachments on the window (all messages)
//   "<h>#<msg>C"          number of clients for that message
//   "<h>#<msg>#<i>"       the i-th client (1-based)
// Handles and message numbers are written as signed decimal text.
//
// The table holds clients weakly: a client detaches before it is destroyed. A client destroyed
// while still attached (or during its own call) is skipped by the dispatcher, never called.
#pragma once

#include <cstdint>

#include "platform/win/window.h"

namespace ombrix {

enum EMsgResponse : int32_t {
  eMsgResponse_Consume = 0,      // the window's previous procedure is not called
  eMsgResponse_Postprocess = 1,  // the previous procedure runs first, the clients after it
  eMsgResponse_Preprocess = 2,   // the clients run first, the previous procedure after them
};

// Implemented by every hook client.
class ISubclass {
 public:
  ISubclass();
  virtual ~ISubclass();
  ISubclass(const ISubclass &) = delete;
  ISubclass &operator=(const ISubclass &) = delete;

  // Asked by the dispatcher while a message is being dispatched.
  virtual EMsgResponse MsgResponse() = 0;
  virtual void setMsgResponse(EMsgResponse response) = 0;
  // The client's handling of one message.
  virtual LResult WindowProc(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam) = 0;

  // Whether a client object is still alive (the dispatcher asks before each call).
  static bool isAlive(const ISubclass *client);
};

namespace MSubclass {

// Error numbers of the hook core.
inline constexpr uint32_t kErrSubclassingFailed = 0x80044845;
inline constexpr uint32_t kErrAlreadyHandled = 0x80044846;
inline constexpr uint32_t kErrInvalidWindow = 0x80044847;
inline constexpr uint32_t kErrExternalWindow = 0x80044848;

// Attaches the client for the message on the window. Raises ComponentError (source
// "AttachMessage"): "Invalid window", "Can't modify external window", "Message already handled by
// another class" (nothing changed), "Subclassing failed".
void AttachMessage(ISubclass *client, WindowHandle hwnd, uint32_t message);
// Removes that attachment; the window's own procedure is back after its last one. Never raises.
void DetachMessage(ISubclass *client, WindowHandle hwnd, uint32_t message);

// The message being dispatched (kept after the dispatch).
uint32_t CurrentMessage();
// The previous procedure of the window being dispatched (kept after the dispatch).
WindowProcedure CurrentOldProc();
// Calls CurrentOldProc with the arguments; 0 when there is none.
LResult CallOldWindowProc(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam);

// The dispatching procedure installed on hooked windows.
LResult SubclassWindowProc(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam);

// Property names (for owners that inspect a hooked window).
QString oldProcName(WindowHandle hwnd);
QString windowCountName(WindowHandle hwnd);
QString messageCountName(WindowHandle hwnd, uint32_t message);
QString clientName(WindowHandle hwnd, uint32_t message, int index);

}  // namespace MSubclass

}  // namespace ombrix
