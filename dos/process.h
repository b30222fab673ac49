// Process services.
#pragma once

// Ends the process with `code`, after the console output has been written.
[[noreturn]] void dos_exit(int code);
