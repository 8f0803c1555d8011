#pragma once
// An ordered list of text lines with name=value access and a change notice,
// the shape the query objects and settings code expect of a string list.
#include <QStringList>
#include <functional>

class StringList {
public:
    StringList() = default;
    StringList(std::initializer_list<QString> lines) : lines_(lines) {}

    void Add(const QString& line);
    void Clear();
    int Count() const { return int(lines_.size()); }
    const QString& operator[](int index) const { return lines_[index]; }
    const QStringList& lines() const { return lines_; }

    // Every line followed by CR LF, the last one too.
    QString Text() const;
    void setLines(const QStringList& lines);

    // The text after the first "=" of the first line whose name matches, ignoring case.
    QString Values(const QString& name) const;
    QString Names(int index) const;

    // Called after every change; the datasets close themselves through it.
    void setOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

private:
    void changed();
    QStringList lines_;
    std::function<void()> onChange_;
};
