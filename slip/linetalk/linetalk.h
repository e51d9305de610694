// linetalk: a plain terminal session on the SLIP line's COM port, taken from
// the line driver and handed back at the end.
//
// Threads: the main thread reads the keyboard and writes each key to the
// port; the reader thread (reader.cpp) copies the port to the screen.
#pragma once
#include <atomic>
#include <stdint.h>

#include "orvane/sem.h"
#include "orvane/serial.h"

// Key codes: a character is its code (1..255), an extended key 256 + scan.
enum {
    KEY_ESC = 27,
    KEY_F1 = 256 + 59,
    KEY_F2 = 256 + 60,
    KEY_F10 = 256 + 68
};

enum {
    READER_STACK = 16384,
    READER_BUFFER = 1500,
    KEY_BATCH = 4096  // most octets of keys already typed sent in one write
};

// Program state, one of each for the whole run.
struct LineTalk {
    OvHfile com = -1;                   // the COM port, used by both threads
    std::atomic<int> readerStarted{0};  // set by the reader at every pass, waited on
    OvHsem monitor = 0;                 // the driver's semaphores, 0 until opened
    OvHsem pause = 0;
    OvHsem paused = 0;
    OvHsem cont = 0;
    bool debug = false;
    int waitSeconds = 0;                // 0 unless in wait mode
    const char *port = nullptr;         // COM port name
};

extern LineTalk g_lt;

// Prints "\n\n Press any key to continue\n", reads one character from
// standard input and ends with exit code 1.
[[noreturn]] void pressAnyKeyAndFail();

// The exit handler: "\n\nExiting...", "continue" if opened, exit code 0.
[[noreturn]] void exitHandler();

// driver.cpp: the hand-over with the line driver.
void waitForDriver(int seconds);   // ends the program when the driver is not up
void openDriverSemaphores();       // ends the program when one is missing
void requestPort();                // pause, then wait for paused
void releasePort();                // post continue (when opened)

// keyboard.cpp: the next key code, waiting for it.
int readKey();

// reader.cpp: the COM reader thread's body.
void readerThread(void *);
