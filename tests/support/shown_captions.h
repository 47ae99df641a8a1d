#pragma once
// Window tests: the captions the settings schema gives for a window's values
// are the texts the window shows.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "shell/settings_schema.h"

namespace testing_support {

// The texts of the window's buttons, labels and group boxes as the user reads
// them: without '&', spaces run together.
inline QStringList ControlTexts(const QWidget& window) {
  QStringList texts;
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) texts << button->text();
  for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
  for (const QGroupBox* group : window.findChildren<QGroupBox*>()) texts << group->title();
  for (QString& text : texts) text = text.remove(QLatin1Char('&')).simplified();
  return texts;
}

// Each value the schema shows in the window (by its title) has its caption at
// the start of a control's text, ending with it or before a character that is
// no letter or digit (a colon, a question mark, the shortened rest).  A
// control whose own text says too little (the map upload's "ftp://") is
// named by plain words with that text after them in brackets: the text in
// the caption's last brackets is then the control's.  Gives the number of
// values checked.
inline int ExpectCaptionsShown(const QWidget& window) {
  const QStringList texts = ControlTexts(window);
  int checked = 0;
  for (const setting::Key* key : setting::AllKeys()) {
    const setting::Shown shown = setting::ShownAs(key->Section(), key->Name());
    if (shown.window != window.windowTitle()) continue;
    ++checked;
    const QString& caption = shown.caption;
    auto on = [&](const QString& shownText) {
      return std::any_of(texts.begin(), texts.end(), [&](const QString& text) {
        return text.startsWith(shownText) &&
               (text.size() == shownText.size() || !text[shownText.size()].isLetterOrNumber());
      });
    };
    const qsizetype open = caption.lastIndexOf(QLatin1String(" ("));
    const bool found = on(caption) || (open > 0 && caption.endsWith(QLatin1Char(')')) &&
                                       on(caption.mid(open + 2, caption.size() - open - 3)));
    EXPECT_TRUE(found) << key->name << ": \"" << caption.toStdString() << "\" is on no control of \""
                       << window.windowTitle().toStdString() << '"';
  }
  return checked;
}

}  // namespace testing_support
