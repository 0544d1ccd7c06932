#pragma once

#include <QLabel>

#include <string>
#include <string_view>

// A line of text that sizes itself to its text.
class TLabel : public QLabel
{
public:
    TLabel(QWidget* parent, int left, int top, std::string_view caption);

    std::string Caption() const;
    void SetCaption(std::string_view caption);
};
