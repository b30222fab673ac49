// CFGTALVO's console texts, written out by hand for the tests rather than taken
// from the program, so that a wrong text there shows.
#pragma once

#include <string>

namespace cfgtalvo_transcript {

inline const std::string banner_start = "\r\nCFGTALVO - version 5.4 setup utility February 1990\r\n";
inline const std::string banner = banner_start +
                                  "\r\nStarting with TALVO version 6.00, TALVO.EXE may be renamed.\r\n"
                                  "CFGTALVO will now alter any named interpreter in any directory.\r\n"
                                  "Therefore, enter full path & filename you want to edit.\r\n"
                                  "(for example: C:\\MYTALVO\\TALVOB.EXE): ";
// The block read is not one this program can edit.
inline const std::string incompatible_box =
    "\r\n\n\a*********************************\r\n* TALVO.EXE VERSION # IS NOT    *\r\n"
    "* COMPATABLE WITH THIS CFGTALVO *\r\n*********************************\r\n\n";
inline const std::string saved = "\r\n\nThe new configuration of TALVO is saved\r\n";
inline const std::string not_saved = "\r\n\nThe new configuration of TALVO could not be saved\r\n";

}  // namespace cfgtalvo_transcript
