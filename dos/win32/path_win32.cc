#include "dos/win32/path_win32.h"

#include <windows.h>

namespace {

std::wstring wide_from(std::string_view bytes, UINT code_page, DWORD flags) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(code_page, flags, bytes.data(), size, wide.data(), needed);
  return wide;
}

}  // namespace

std::wstring host_path(std::string_view path) {
  if (path.empty()) return {};
  std::wstring wide = wide_from(path, CP_UTF8, MB_ERR_INVALID_CHARS);
  // Typed on a console in its own code page. The programs' manifest makes
  // UTF-8 the ANSI code page as well, so with no console such bytes name
  // nothing: an empty path, which every file service refuses.
  const UINT console_code_page = GetConsoleCP();
  if (wide.empty() && console_code_page != 0 && console_code_page != CP_UTF8)
    wide = wide_from(path, console_code_page, 0);
  if (wide.empty()) wide = wide_from(path, CP_ACP, MB_ERR_INVALID_CHARS);
  return wide;
}

std::size_t name_start(std::wstring_view path) {
  const auto separator = path.find_last_of(L"\\/:");
  return separator == std::wstring_view::npos ? 0 : separator + 1;
}

std::string utf8_from_wide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), needed, nullptr, nullptr);
  return bytes;
}
