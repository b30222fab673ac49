// The last refusal's host reason, kept for dos_report_last_error.
#pragma once

#include <string_view>

#include "dos/error.h"

// Notes `host_errno` as the reason of the refusal now being made, and gives
// the MS-DOS number for it.
dos_error refusal_from_errno(int host_errno);

// Notes a refusal that the layer makes itself, with its own reason.
dos_error refusal_with_reason(dos_error error, std::string_view reason);
