// QTRY_COMPARE and QTRY_VERIFY of Qt 6.7 and 6.8 turn their timeout into a std::chrono count
// (a long) and keep it and the polling step in ints inside their own expansion, which
// -Wconversion reports at every use, with no argument of ours involved. NOVENIX_QTRY runs one
// such check with that warning silenced for the check alone.
#pragma once

#include <QTest>

#define NOVENIX_QTRY(check)                                                                        \
    do {                                                                                           \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wconversion\"") check;   \
        _Pragma("GCC diagnostic pop")                                                              \
    } while (false)
