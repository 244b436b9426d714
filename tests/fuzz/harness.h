// What both fuzz targets share: one window for the whole run, the ways bytes become text, and a
// snapshot of everything the filters must leave alone.
#pragma once

#include "window/gamewindow.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzz {

// Creates the application (offscreen) and the window once, shows it and deals one puzzle from
// a fixed seed, so that every run meets the same board. Call from LLVMFuzzerInitialize.
GameWindow &startWindow();

// Bytes read as text in one of four ways, picked by `how` (its two low bits): UTF-8, invalid
// sequences included; Latin-1; raw UTF-16, lone surrogates included; UCS-4, values beyond
// Unicode included.
QString decode(std::span<const std::uint8_t> bytes, unsigned how);

// What the cell text rule leaves in a cell whose text became `text`: its first character when
// that is a digit 1 to 9, otherwise nothing.
QString ruleOf(const QString &text);

// "" or one digit 1 to 9.
bool isCellText(const QString &text);

// The state of one cell, its text aside.
struct CellLook {
    quint32 backColor;
    bool locked;
    bool visible;
    rt::TextBox::DragMode dragMode;
    friend bool operator==(const CellLook &, const CellLook &) = default;
};

// Everything the filters may not touch, the text of one cell aside.
struct Snapshot {
    std::array<QString, board::CellCount> texts;
    std::array<CellLook, board::CellCount> looks;
    QString level;
    QString clock;
    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

Snapshot snapshot(const GameWindow &window);

// Stops the run with a message on stderr; libFuzzer then saves the input that did it.
[[noreturn]] void fail(const char *what, const QString &detail = {});

// Handles what the actions posted (repaints, deferred deletes) so that nothing piles up.
void settle();

} // namespace fuzz
