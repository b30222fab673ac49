/*
 * Changes settings inside an interpreter executable through a question-and-answer session on the
 * DOS console. The chosen file's configuration block is read into one shared buffer, the editors
 * then work on that buffer in a fixed order, and a single write at the end puts it back on disk.
 * Typed answers pass through a second shared buffer, so an editor must parse an answer before it
 * asks the next question. Each editor returns a step, and stop means the input has ended, which
 * abandons the run with the file untouched.
 */
#include "cfgtalvo/cfgtalvo_run.h"

#include <algorithm>
#include <string_view>

#include "cfgtalvo/answers.h"
#include "cfgtalvo/block_io.h"
#include "cfgtalvo/error_file_name.h"
#include "cfgtalvo/value_printing.h"
#include "dos/console.h"
#include "dos/process.h"
#include "dos/report.h"
#include "dos/step.h"

namespace cfgtalvo {
namespace {

// DOS string output ends at the dollar sign, which is not printed, so each message here needs one.
// A text that stops at "($" is completed by the current value and then number_close.
constexpr std::string_view banner_head = "\r\nCFGTALVO - version $";
constexpr std::string_view banner_tail =
    " setup utility February 1990\r\n\r\n"
    "Starting with TALVO version 6.00, TALVO.EXE may be renamed.\r\n"
    "CFGTALVO will now alter any named interpreter in any directory.\r\n"
    "Therefore, enter full path & filename you want to edit.\r\n"
    "(for example: C:\\MYTALVO\\TALVOB.EXE): $";
constexpr std::string_view incompatible =
    "\r\n\n\a*********************************\r\n"
    "* TALVO.EXE VERSION # IS NOT    *\r\n"
    "* COMPATABLE WITH THIS CFGTALVO *\r\n"
    "*********************************\r\n\n$";
constexpr std::string_view partition_question =
    "\r\n\nPartition + local symbol table together will equal 64K.\r\n"
    "Memory not specified as partition will be use for locals.\r\n"
    "Enter partition size in bytes ($";
constexpr std::string_view number_close = "): $";
constexpr std::string_view io_drive_question = "\r\nEnter default I/O drive -- A-P,* -- ($";
constexpr std::string_view path_current = "\r\nCurrently, the routine-file pathname is: $";
constexpr std::string_view change_it = "\r\nDo you want to change it? (Y/N) $";
constexpr std::string_view path_question = "\r\nEnter new pathname (40 max): $";
constexpr std::string_view error_drive_question = "\r\nEnter default error message drive -- A-P,* -- ($";
constexpr std::string_view change_error_file = "\r\nDo you want to change the error message file name? (Y/N) $";
constexpr std::string_view error_file_question = "\r\nEnter name for new error message file: $";
constexpr std::string_view clear_screen_current = "\r\nCurrently the clear screen string is $";
constexpr std::string_view undefined = "undefined$";
constexpr std::string_view decimal_label = "(decimal) -- $";
constexpr std::string_view hex_label = "\r\n                                 (hexadecimal) -- $";
constexpr std::string_view clear_screen_count_question = "\r\nHow many characters in the clear screen string? $";
constexpr std::string_view code_question = "Enter one character (hexadecimal or decimal) -- $";
constexpr std::string_view code_again = " ??? invalid character\r\nRe-enter character please -- $";
constexpr std::string_view auto_execute_current = "\r\nCurrently the auto-execute command is $";
constexpr std::string_view auto_execute_question = "\r\nEnter the TALVO commands to auto-execute\r\n$";
constexpr std::string_view delete_it = "\r\nDo you want to delete it? (Y/N) $";
constexpr std::string_view control_c_current = "\r\nControl-C breaking is currently $";
constexpr std::string_view control_g_current = "\r\nControl-G talk-through is currently $";
constexpr std::string_view enabled = "enabled$";
constexpr std::string_view disabled = "disabled$";
constexpr std::string_view changed = "\r\nIt's changed$";
constexpr std::string_view digits_question =
    "\r\n\nThe TALVO standard specifies 9 significant digits for numeric representation.\r\n"
    "You may change it within the range 1 to 14 digits.\r\n"
    "Enter number of significant digits   ($";
constexpr std::string_view saved = "\r\n\nThe new configuration of TALVO is saved\r\n$";
constexpr std::string_view not_saved = "\r\n\nThe new configuration of TALVO could not be saved\r\n$";
constexpr std::string_view changed_meanwhile =
    "\r\n\nThe configuration block was changed by another program meanwhile; nothing was saved\r\n$";
constexpr std::string_view not_put_back = "\r\nThe old configuration could not be put back either\r\n$";

// The two limits passed to parse_decimal count typed characters, not values: 123456 is refused for
// its six digits, while 65536 has five and is refused for its size.
constexpr std::uint8_t partition_limit = 5;
constexpr std::uint8_t digits_limit = 2;
constexpr std::uint8_t most_significant_digits = 14;
// This has to stay at 9 or below, because enter_clear_screen accepts the count as a single decimal
// digit.
constexpr std::uint8_t most_clear_screen_codes = static_cast<std::uint8_t>(clear_screen_codes_size);
constexpr std::uint8_t switch_on = 1;
constexpr std::uint8_t switch_off = 0;
constexpr std::uint8_t auto_execute_typed = 1;
constexpr std::uint8_t auto_execute_none = 0;
// The size covers the bytes in front of the text as well as the text itself, since read_line is
// handed the whole record and not just its text.
constexpr std::size_t auto_execute_record_size = line_record_text + auto_execute_record_max;

void print_banner() {
  dos_print_message(banner_head);
  for (const char c : config_version) dos_print_char(static_cast<std::uint8_t>(c));
  dos_print_message(banner_tail);
}

// Asks for executables until one's block is read (go on), or the answer is
// empty or the input ends (stop).
step enter_path() {
  for (;;) {
    print_banner();
    if (read_answer_line() == input::ended) return step::stop;
    const auto text = answer_text();
    if (text.empty()) {
      dos_report_declined("no executable named; nothing changed");
      return step::stop;
    }
    const std::string_view path(reinterpret_cast<const char*>(text.data()), text.size());
    // A failed open leaves nothing to release, so the banner simply returns. A failed read has an
    // open file behind it, which must be closed before the next name is tried.
    if (open_executable(path) == step::stop) continue;
    if (read_config_block() == step::go_on) return step::go_on;
    close_executable();
  }
}

// Each editor goes on to the next question, or stops the run where the input ended.
step edit_partition_size() {
  for (;;) {
    dos_print_message(partition_question);
    print_decimal(stored_partition_size());
    dos_print_message(number_close);
    if (read_answer_line() == input::ended) return step::stop;
    const number_answer size = parse_decimal(partition_limit);
    if (size.outcome == answer::invalid) continue;
    // Zero means keep what is stored. A bare Enter takes the same path, so a partition size of 0
    // cannot be entered.
    if (size.number != 0) store_partition_size(size.number);
    return step::go_on;
  }
}

// Serves both drive questions; field is the offset of the drive byte within the block. A letter is
// stored as its index, so P becomes 15, and the asterisk is stored as 254. An empty answer matches
// none of the tests and leaves the byte alone.
step edit_drive(std::string_view question, std::size_t field) {
  for (;;) {
    const drive_answer drive = ask_drive(question, config_buffer()[field]);
    if (drive.outcome == answer::ended) return step::stop;
    if (drive.outcome == answer::invalid) continue;
    if (drive.outcome == answer::value) config_buffer()[field] = drive.drive;
    return step::go_on;
  }
}

// Asks until the answer is yes or no, or the input ends.
yes_no ask_until_decided(std::string_view question) {
  for (;;) {
    const yes_no decided = ask_yes_no(question);
    if (decided != yes_no::invalid) return decided;
  }
}

// MS-DOS took the stored maximum and length as they stood; we hold both to
// the block, so an odd block cannot move the record or its zero past byte 511.
std::size_t shown_path_length() {
  // A stored length of 200 is cut to 147 here. The text starts at byte 364, so the zero written
  // after it lands on 364 + 147 = 511, the last byte of the block.
  return std::min<std::size_t>(config_buffer()[routine_file_path_length_offset], routine_file_path_text_limit);
}

std::size_t path_record_size() {
  // The maximum includes the carriage return that ends the line. A stored 0 is raised to 1, which
  // leaves room for the return and no text; 149 or 255 comes down to 148, which keeps 147
  // characters. The stored byte itself is not corrected.
  const std::uint8_t maximum =
      std::clamp<std::uint8_t>(config_buffer()[routine_file_path_max_offset], 1, routine_file_path_max_limit);
  return line_record_text + maximum;
}

step edit_routine_file_path() {
  const auto text = config_buffer().subspan(routine_file_path_text_offset);
  const std::size_t shown = shown_path_length();
  dos_print_message(path_current);
  for (std::size_t i = 0; i < shown; ++i) dos_print_char(text[i]);
  // The zero is written before the question is asked, so this byte of the block can change even
  // when the user declines to edit the path.
  text[shown] = 0;
  const yes_no decided = ask_until_decided(change_it);
  if (decided != yes_no::yes) return decided == yes_no::ended ? step::stop : step::go_on;
  dos_print_message(path_question);
  // The line is read straight into the block, over the old length and text, so there is no earlier
  // path to fall back on. Pressing Enter alone stores length 0 and so empties the path.
  if (read_line(config_buffer().subspan(routine_file_path_max_offset, path_record_size())) == input::ended)
    return step::stop;
  // The length byte now holds the count read_line stored, so it is fetched again; the value in
  // shown belongs to the old path.
  const std::size_t typed = shown_path_length();
  text[typed] = 0;
  for (std::size_t i = 0; i < typed; ++i) text[i] = fold_letter(text[i]);
  return step::go_on;
}

step edit_error_message_file() {
  for (;;) {
    const yes_no decided = ask_until_decided(change_error_file);
    if (decided != yes_no::yes) return decided == yes_no::ended ? step::stop : step::go_on;
    const std::optional<std::uint8_t> length = read_answer(error_file_question);
    if (!length) return step::stop;
    // An empty name goes back to the yes/no question and not to the name prompt, which gives the
    // user a way out with the old name intact.
    if (*length == 0) continue;
    // The name is stored in a fixed field without its dot, padded with blanks: abc.def becomes
    // ABC, five blanks, DEF.
    pack_error_file_name(answer_text(), config_buffer().subspan<error_message_file_offset, error_message_file_size>());
    return step::go_on;
  }
}

void show_clear_screen() {
  dos_print_message(clear_screen_current);
  if (config_buffer()[clear_screen_length_offset] == 0) {
    dos_print_message(undefined);
    return;
  }
  // The span starts at the count byte, because both printing functions take the count from the
  // front of what they are given.
  const auto counted = config_buffer().subspan(clear_screen_length_offset);
  dos_print_message(decimal_label);
  print_codes_decimal(counted);
  dos_print_message(hex_label);
  print_codes_hex(counted);
}

// How an entry of the clear screen string ended.
enum class entry : std::uint8_t { done, abandoned, input_ended };

// The count, then each code stored as it is accepted; an empty answer
// abandons the entry with what was stored so far.
entry enter_clear_screen() {
  std::uint8_t count = 0;
  while (count == 0) {
    const std::optional<std::uint8_t> length = read_answer(clear_screen_count_question);
    if (!length) return entry::input_ended;
    // Only a one-character answer is looked at as a count. An empty answer or 12 abandons the
    // entry, whereas 0, 7 or x has the right length but the wrong value and gets the question
    // again.
    if (*length != 1) return entry::abandoned;
    const std::optional<std::uint8_t> digit = decimal_digit_value(answer_text()[0]);
    if (digit && *digit >= 1 && *digit <= most_clear_screen_codes) count = *digit;
  }
  // The count goes in before the codes. If the entry is abandoned after one code of three, the
  // block holds count 3, the new code and the two older codes behind it.
  config_buffer()[clear_screen_length_offset] = count;
  for (std::size_t position = 0; position < count; ++position) {
    std::optional<std::uint8_t> length = read_answer(code_question);
    for (;;) {
      if (!length) return entry::input_ended;
      if (*length == 0) return entry::abandoned;
      const code_answer code = parse_char_code(answer_text());
      if (code.outcome == answer::value) {
        config_buffer()[clear_screen_codes_offset + position] = code.code;
        break;
      }
      // A refused code is asked for again at the same position, so position advances only after a
      // code has been stored.
      length = read_answer(code_again);
    }
  }
  return entry::done;
}

step edit_clear_screen() {
  for (;;) {
    show_clear_screen();
    const yes_no decided = ask_until_decided(change_it);
    if (decided != yes_no::yes) return decided == yes_no::ended ? step::stop : step::go_on;
    const entry entered = enter_clear_screen();
    if (entered == entry::input_ended) return step::stop;
    if (entered == entry::done) return step::go_on;
  }
}

step edit_auto_execute() {
  for (;;) {
    dos_print_message(auto_execute_current);
    if (config_buffer()[auto_execute_defined_offset] == 0)
      dos_print_message(undefined);
    else
      print_counted(config_buffer().subspan(auto_execute_length_offset));
    const yes_no decided = ask_until_decided(change_it);
    if (decided != yes_no::yes) return decided == yes_no::ended ? step::stop : step::go_on;
    dos_print_message(auto_execute_question);
    // This byte serves two purposes. In the block it flags whether a command is defined, but it is
    // also the first byte of the line record, where read_line expects the maximum. It therefore
    // holds the maximum during the read and gets its flag value back afterwards.
    config_buffer()[auto_execute_defined_offset] = auto_execute_record_max;
    if (read_line(config_buffer().subspan(auto_execute_defined_offset, auto_execute_record_size)) == input::ended)
      return step::stop;
    if (config_buffer()[auto_execute_length_offset] != 0) {
      config_buffer()[auto_execute_defined_offset] = auto_execute_typed;
      return step::go_on;
    }
    // An empty command is either deleted or asked for again. Any answer but yes goes round the
    // loop with the maximum still in the flag byte; as that is not zero, the command is then shown
    // as empty and not as undefined.
    const yes_no deleted = ask_yes_no(delete_it);
    if (deleted == yes_no::ended) return step::stop;
    if (deleted == yes_no::yes) {
      // Deleting clears the flag only. The zero length and the carriage return from the empty line
      // stay in the record.
      config_buffer()[auto_execute_defined_offset] = auto_execute_none;
      return step::go_on;
    }
  }
}

step edit_switch(std::string_view current, std::size_t field) {
  for (;;) {
    dos_print_message(current);
    const bool on = config_buffer()[field] != 0;
    dos_print_message(on ? enabled : disabled);
    const yes_no decided = ask_yes_no(change_it);
    if (decided == yes_no::ended) return step::stop;
    // An unclear answer repeats the current state along with the question, which is why this
    // editor does not use ask_until_decided.
    if (decided == yes_no::invalid) continue;
    if (decided == yes_no::yes) {
      // Any nonzero byte counts as on, so a stored 0x80 turns to 0, and the next change makes it
      // 1, not 0x80 again.
      config_buffer()[field] = on ? switch_off : switch_on;
      dos_print_message(changed);
    }
    return step::go_on;
  }
}

step edit_significant_digits() {
  for (;;) {
    dos_print_message(digits_question);
    print_decimal(config_buffer()[significant_digits_offset]);
    dos_print_message(number_close);
    if (read_answer_line() == input::ended) return step::stop;
    const number_answer digits = parse_decimal(digits_limit);
    if (digits.outcome == answer::invalid) continue;
    // Two characters allow values up to 99, so 15 to 99 get past parse_decimal and must be refused
    // here. That function reports its own refusals; this one has to be reported explicitly.
    if (digits.number > most_significant_digits) {
      report_invalid_number();
      continue;
    }
    if (digits.number != 0) config_buffer()[significant_digits_offset] = static_cast<std::uint8_t>(digits.number);
    return step::go_on;
  }
}

// Tells how the save ended; gives the exit status.
int tell_save(save_outcome outcome) {
  switch (outcome) {
    case save_outcome::saved:
      dos_print_message(saved);
      return exit_saved;
    case save_outcome::changed_meanwhile:
      dos_print_message(changed_meanwhile);
      return exit_not_saved;
    case save_outcome::not_put_back:
      dos_print_message(not_saved);
      dos_print_message(not_put_back);
      return exit_not_saved;
    // Leaves the switch for the shared ending below, which also gives a status for a value that
    // matches no case.
    case save_outcome::not_saved:
      break;
  }
  dos_print_message(not_saved);
  return exit_not_saved;
}

}  // namespace

// Both buffers are reset first so that nothing from an earlier run in the same process shows up in
// this one. The editors are chained with ||, so their order in the condition is the order of the
// questions, and the first stop skips the rest.
int run_cfgtalvo() {
  reset_config_block();
  reset_answer_buffer();
  if (enter_path() == step::stop) return exit_not_saved;
  if (!config_block_compatible()) {
    dos_print_message(incompatible);
    report_refused_block();
    return exit_not_saved;
  }
  // The input ending at any question ends the run there, nothing written.
  if (edit_partition_size() == step::stop || edit_drive(io_drive_question, io_drive_offset) == step::stop ||
      edit_routine_file_path() == step::stop ||
      edit_drive(error_drive_question, error_message_drive_offset) == step::stop ||
      edit_error_message_file() == step::stop || edit_clear_screen() == step::stop ||
      edit_auto_execute() == step::stop || edit_switch(control_c_current, control_c_breaking_offset) == step::stop ||
      edit_switch(control_g_current, control_g_talk_through_offset) == step::stop ||
      edit_significant_digits() == step::stop) {
    close_executable();
    return exit_not_saved;
  }
  // Breaks are held back so that Control-C cannot end the process between the start of the write
  // and the message about its outcome.
  dos_defer_breaks();
  // The message is chosen from the outcome of the whole save, including the closing of the file,
  // so a close that fails is not told as a success.
  const int status = tell_save(write_config_block());
  // A break during the save ends the process once the outcome is told.
  dos_resume_breaks();
  return status;
}

}  // namespace cfgtalvo
