#pragma once
// The root of the program's own errors: the text the user reads, kept as it was
// given, with what() as its UTF-8 form for code that only knows std::exception.
#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};
