#include "hooks/msubclass.h"

#include <QSet>

#include "platform/runtime/componenterror.h"
#include "platform/runtime/errorlog.h"

namespace ombrix {

namespace {

QSet<const ISubclass *> &liveClients() {
  static QSet<const ISubclass *> clients;
  return clients;
}

uint32_t gCurrentMessage = 0;
WindowProcedure gCurrentOldProc = nullptr;

QString signedText(int64_t v) {
  return QString::number(v);
}
QString messageText(uint32_t message) {
  return signedText(static_cast<int32_t>(message));
}

[[noreturn]] void raise(uint32_t number, const char *description) {
  throw ComponentError(errNumber(number), QStringLiteral("AttachMessage"), QString::fromLatin1(description));
}

ISubclass *clientAt(WindowHandle hwnd, uint32_t message, int index) {
  return reinterpret_cast<ISubclass *>(GetProp(hwnd, MSubclass::clientName(hwnd, message, index)));
}

// Runs one step of the dispatch; an error inside it leaves the result as it was.
template <typename F>
void guarded(F &&step) {
  try {
    step();
  } catch (...) {
    logIgnoredError("message hook: a step of the dispatch");
  }
}

}  // namespace

ISubclass::ISubclass() {
  liveClients().insert(this);
}
ISubclass::~ISubclass() {
  liveClients().remove(this);
}
bool ISubclass::isAlive(const ISubclass *client) {
  return client && liveClients().contains(client);
}

namespace MSubclass {

QString oldProcName(WindowHandle hwnd) {
  return signedText(hwnd);
}
QString windowCountName(WindowHandle hwnd) {
  return QStringLiteral("C") + signedText(hwnd);
}
QString messageCountName(WindowHandle hwnd, uint32_t message) {
  return signedText(hwnd) + u'#' + messageText(message) + u'C';
}
QString clientName(WindowHandle hwnd, uint32_t message, int index) {
  return signedText(hwnd) + u'#' + messageText(message) + u'#' + QString::number(index);
}

void AttachMessage(ISubclass *client, WindowHandle hwnd, uint32_t message) {
  if (!IsWindow(hwnd)) raise(kErrInvalidWindow, "Invalid window");
  if (GetWindowThreadProcessId(hwnd) != GetCurrentProcessId())
    raise(kErrExternalWindow, "Can't modify external window");

  const int count = static_cast<int>(GetProp(hwnd, messageCountName(hwnd, message)));
  for (int i = 1; i <= count; ++i)
    if (clientAt(hwnd, message, i) == client)
      raise(kErrAlreadyHandled, "Message already handled by another class");

  const intptr_t windowCount = GetProp(hwnd, windowCountName(hwnd));
  if (windowCount == 0) {
    const WindowProcedure previous = SetWindowProc(hwnd, &SubclassWindowProc);
    if (!previous) raise(kErrSubclassingFailed, "Subclassing failed");
    if (!SetProp(hwnd, oldProcName(hwnd), reinterpret_cast<intptr_t>(previous))) {
      SetWindowProc(hwnd, previous);  // do not leave the window without its own procedure
      raise(kErrSubclassingFailed, "Subclassing failed");
    }
  }
  if (!SetProp(hwnd, windowCountName(hwnd), windowCount + 1) ||
      !SetProp(hwnd, messageCountName(hwnd, message), count + 1) ||
      !SetProp(hwnd, clientName(hwnd, message, count + 1), reinterpret_cast<intptr_t>(client)))
    raise(kErrSubclassingFailed, "Subclassing failed");
}

void DetachMessage(ISubclass *client, WindowHandle hwnd, uint32_t message) {
  if (!IsWindow(hwnd)) return;
  const int count = static_cast<int>(GetProp(hwnd, messageCountName(hwnd, message)));
  int found = 0;
  for (int i = 1; i <= count && !found; ++i)
    if (clientAt(hwnd, message, i) == client) found = i;
  if (!found) return;

  for (int i = found; i < count; ++i)
    SetProp(hwnd, clientName(hwnd, message, i), GetProp(hwnd, clientName(hwnd, message, i + 1)));
  RemoveProp(hwnd, clientName(hwnd, message, count));
  // A message with no clients left keeps no count either, so a window whose last client has gone
  // carries none of the hook's properties.
  if (count - 1 > 0)
    SetProp(hwnd, messageCountName(hwnd, message), count - 1);
  else
    RemoveProp(hwnd, messageCountName(hwnd, message));

  const intptr_t windowCount = GetProp(hwnd, windowCountName(hwnd));
  if (windowCount == 1) {
    const auto previous = reinterpret_cast<WindowProcedure>(GetProp(hwnd, oldProcName(hwnd)));
    if (previous) SetWindowProc(hwnd, previous);
    RemoveProp(hwnd, oldProcName(hwnd));
    RemoveProp(hwnd, windowCountName(hwnd));
  } else if (windowCount > 1) {
    SetProp(hwnd, windowCountName(hwnd), windowCount - 1);
  }
}

uint32_t CurrentMessage() {
  return gCurrentMessage;
}
WindowProcedure CurrentOldProc() {
  return gCurrentOldProc;
}

LResult CallOldWindowProc(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam) {
  LResult r = 0;
  guarded([&] { r = CallWindowProc(gCurrentOldProc, hwnd, message, wParam, lParam); });
  return r;
}

LResult SubclassWindowProc(WindowHandle hwnd, uint32_t message, WParam wParam, LParam lParam) {
  const auto previous = reinterpret_cast<WindowProcedure>(GetProp(hwnd, oldProcName(hwnd)));
  const int count = static_cast<int>(GetProp(hwnd, messageCountName(hwnd, message)));
  if (count <= 0) return CallWindowProc(previous, hwnd, message, wParam, lParam);

  bool previousCalled = false;
  LResult result = 0;
  for (int i = 1; i <= count; ++i) {
    ISubclass *client = clientAt(hwnd, message, i);
    if (!ISubclass::isAlive(client)) continue;  // detached or destroyed during this dispatch
    gCurrentMessage = message;
    gCurrentOldProc = previous;
    if (i == 1) {
      guarded([&] {
        if (client->MsgResponse() == eMsgResponse_Postprocess) {
          previousCalled = true;
          result = CallWindowProc(previous, hwnd, message, wParam, lParam);
        }
      });
    }
    if (ISubclass::isAlive(client))
      guarded([&] { result = client->WindowProc(hwnd, message, wParam, lParam); });
    if (i == count && ISubclass::isAlive(client)) {
      guarded([&] {
        if (client->MsgResponse() == eMsgResponse_Preprocess && !previousCalled) {
          previousCalled = true;
          result = CallWindowProc(previous, hwnd, message, wParam, lParam);
        }
      });
    }
  }
  return result;
}

}  // namespace MSubclass

}  // namespace ombrix
