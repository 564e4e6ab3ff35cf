// The key translation layer: Qt keys to virtual-key codes, typed text to ANSI bytes.
#include <QStringDecoder>
#include <gtest/gtest.h>

#include "app/keymap.h"

namespace zuduze {
namespace {

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kPad = Qt::KeypadModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

TEST(KeyMap, VirtualKeyCodes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    } cases[] = {
        {Qt::Key_F1, kNone, 112},        {Qt::Key_F4, kAlt, 115},           {Qt::Key_F12, kNone, 123},
        {Qt::Key_Left, kNone, 37},       {Qt::Key_Up, kNone, 38},           {Qt::Key_Right, kNone, 39},
        {Qt::Key_Down, kNone, 40},       {Qt::Key_Home, kNone, 36},         {Qt::Key_Alt, kNone, 18},
        {Qt::Key_Alt, kAlt, 18},         {Qt::Key_Shift, kAlt, 16},         {Qt::Key_Control, kNone, 17},
        {Qt::Key_Slash, kNone, 191},     {Qt::Key_Question, kShift, 191},   {Qt::Key_A, kNone, 65},
        {Qt::Key_M, kAlt | kShift, 77},  {Qt::Key_Z, kCtrl, 90},            {Qt::Key_0, kNone, 48},
        {Qt::Key_1, kAlt, 49},           {Qt::Key_9, kNone, 57},            {Qt::Key_Return, kNone, 13},
        {Qt::Key_Enter, kPad, 13},       {Qt::Key_Escape, kNone, 27},       {Qt::Key_Backspace, kNone, 8},
        // The keypad only with its modifier; its navigation keys are the main ones.
        {Qt::Key_Minus, kPad | kAlt, 109}, {Qt::Key_Plus, kPad | kAlt, 107}, {Qt::Key_Minus, kAlt, 189},
        {Qt::Key_Plus, kAlt, 187},       {Qt::Key_1, kPad, 97},             {Qt::Key_Home, kPad, 36},
        {Qt::Key_Left, kPad, 37},
        // Keys without a code of their own.
        {Qt::Key_Agrave, kNone, 0},      {Qt::Key_unknown, kNone, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyCode(c.key, c.mods), c.code) << std::hex << c.key << " mods " << c.mods.toInt();
    EXPECT_EQ(ShiftState(kShift | kAlt), 5);
    EXPECT_EQ(ShiftState(kCtrl | kPad), 2);
    EXPECT_EQ(ShiftState(kNone), 0);
    EXPECT_TRUE(IsLevelShiftKey(Qt::Key_AltGr));
    EXPECT_FALSE(IsLevelShiftKey(Qt::Key_Alt));
}

TEST(KeyMap, TypedBytes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::string bytes;
    } cases[] = {
        {Qt::Key_A, kNone, "a", "a"},
        {Qt::Key_A, kShift, "A", "A"},
        {Qt::Key_Return, kNone, "\r", "\r"},
        {Qt::Key_Enter, kPad, "", "\r"},
        {Qt::Key_Backspace, kNone, "", "\b"},
        {Qt::Key_Escape, kNone, "", "\x1b"},
        {Qt::Key_Tab, kNone, "\t", "\t"},
        {Qt::Key_C, kCtrl, "", "\x03"},
        {Qt::Key_Z, kCtrl | kShift, "\x1a", "\x1a"},
        {Qt::Key_BracketLeft, kCtrl, "", "\x1b"},
        {Qt::Key_1, kCtrl, "1", ""},
        {Qt::Key_Delete, kNone, "\x7f", ""},
        {Qt::Key_Left, kNone, "", ""},
        {Qt::Key_F3, kNone, "", ""},
        // Alt combinations are commands; Ctrl+Alt is the third level (AltGr) and types.
        {Qt::Key_V, kAlt, "v", ""},
        {Qt::Key_Return, kAlt, "\r", ""},
        {Qt::Key_At, kCtrl | kAlt, "@", "@"},
        {Qt::Key_A, kCtrl | kAlt, "\x01", ""},
        // ANSI characters, and what the set lacks.
        {Qt::Key_Egrave, kNone, QString(QChar(0xE8)), "\xe8"},
        {Qt::Key_unknown, kNone, QString(QChar(0x20AC)), "\x80"},
        {Qt::Key_unknown, kNone, QString(QChar(0x0153)), "\x9c"},
        {Qt::Key_unknown, kNone, QString(QChar(0x0178)), "\x9f"},
        {Qt::Key_unknown, kNone, QString(QChar(0x0081)), "\x81"},  // a hole of the set stands for itself
        {Qt::Key_unknown, kNone, QString(QChar(0x0416)), ""},
        {Qt::Key_unknown, kNone, QStringLiteral("a\U0001F600b"), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedBytes(c.key, c.mods, c.text), c.bytes) << std::hex << c.key << " " << c.text.toStdString();
}

TEST(KeyMap, AnsiTableAgreesWithTheSystemCodec) {
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b >= 0x7F && b < 0xA0) continue;
        EXPECT_EQ(ToAnsi(QString(QChar(b))), std::string(1, static_cast<char>(b))) << b;
    }
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid()) GTEST_SKIP() << "no windows-1252 codec in this Qt build";
    for (int b = 0x80; b <= 0x9F; ++b) {
        const char byte = static_cast<char>(b);
        const QString u = decoder.decode(QByteArrayView(&byte, 1));
        ASSERT_EQ(u.size(), 1) << b;
        // Codecs map the five holes of the set to the C1 controls; those stand for themselves.
        EXPECT_EQ(ToAnsi(u), std::string(1, byte)) << std::hex << b << " U+" << static_cast<int>(u.at(0).unicode());
    }
}

}  // namespace
}  // namespace zuduze
