// Windows error codes as MS-DOS numbers, and the last refusal's host reason
// kept for dos_report_last_error.
#pragma once

#include <string_view>

#include "dos/error.h"

// The number MS-DOS gives for the same refusal (error_win32.cc). Windows
// kept MS-DOS's low codes, so most map to themselves.
dos_error dos_error_from_win32(unsigned long code);

// The reason told for a call that failed but set no error code.
inline constexpr std::string_view no_host_reason = "failed, and the system gave no reason";

// The reason told when another program holds the file open without sharing
// it, which MS-DOS tells only as access denied.
inline constexpr std::string_view sharing_violation_reason = "in use by another program";

// Notes `code` (a GetLastError value) as the reason of the refusal now being
// made, and gives the MS-DOS number for it. A refusal is never "no error":
// ERROR_SUCCESS, left by a call that failed without a code, gives
// general_failure.
dos_error refusal_from_win32(unsigned long code);

// Notes a refusal that the layer makes itself, with its own reason.
dos_error refusal_with_reason(dos_error error, std::string_view reason);
