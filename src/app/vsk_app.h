#pragma once

// Starts the program: the main window, run until it closes.
class CVskLumivoApp {
public:
    // Runs the whole program; false, so that nothing runs after it.
    bool InitInstance();
};
