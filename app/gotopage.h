// Go to Page: the prompt and the judgement of the answer, as plain functions.
#pragma once

#include <QString>
#include <cstdint>

namespace ombrix {

struct PageAnswer {
  enum class Kind { Nothing, Page, Message };
  Kind kind = Kind::Nothing;
  int32_t page = 0;
  QString message;
};

QString goToPagePrompt(int32_t pageTotal);
// Empty (or cancelled) → nothing; not numeric → message; the whole part (rounded down) of the
// leading number within 1..pageTotal → that page; else the message for the side it misses.
PageAnswer evaluatePageAnswer(const QString &answer, int32_t pageTotal);

}  // namespace ombrix
