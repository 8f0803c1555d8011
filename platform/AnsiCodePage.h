#pragma once
// The workstation's ANSI code page (Windows-1252). A character it cannot hold
// becomes "?", as Windows writes it.
#include <QByteArray>
#include <QString>

QByteArray texto_a_ansi(const QString& texto);
// Appends the text's bytes to destino.
void agrego_ansi(QByteArray& destino, QStringView texto);
QString ansi_a_texto(const QByteArray& bytes);
