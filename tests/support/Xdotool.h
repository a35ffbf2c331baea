#pragma once
// xdotool for the tests under Xvfb (label xvfb): a real pointer, real key events and window
// moves, the way a user's would reach the program through the X server.
#include <QByteArray>
#include <QPoint>
#include <QStringList>
#include <QVariant>
#include <initializer_list>

// Runs xdotool; true when it ran and succeeded within TimeoutMs.
bool Xdotool(const QStringList& Arguments, int TimeoutMs = 5000);

// Runs xdotool; its standard output (empty, not null, when it printed nothing), or a null array
// when it failed or took longer than TimeoutMs. The default leaves "search --sync" time to wait
// for a program's window.
QByteArray XdotoolOutput(const QStringList& Arguments, int TimeoutMs = 20000);

// xdotool's arguments from texts and numbers alike.
QStringList XdotoolArgs(std::initializer_list<QVariant> Values);

// Moves the pointer to a global point and clicks the left button there.
bool ClickAt(const QPoint& Global);
