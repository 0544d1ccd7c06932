/*
 * Shows a caption as plain text; setting it also renews the accessible name and refits the label's
 * size to the text.
 */
#include "controls/label.h"

#include "controls/text.h"

TLabel::TLabel(QWidget* parent, int left, int top, std::string_view caption) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    move(left, top);
    SetCaption(caption);
}

std::string TLabel::Caption() const
{
    return text().toStdString();
}

void TLabel::SetCaption(std::string_view caption)
{
    setText(ToQString(caption));
    setAccessibleName(text());
    adjustSize();
}
