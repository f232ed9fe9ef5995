#pragma once

// Starts the program: the splash, then the main window until it closes.
class Application {
public:
    // Runs the whole program; false, so that nothing runs after it.
    bool Run();
};
