// Built on the layer's own services, the same on every host.
#include "dos/file.h"

dos_error dos_remove_lasting(std::string_view path) {
  const dos_error removed = dos_remove(path);
  if (removed != dos_error::none && removed != dos_error::file_not_found) return removed;
  return dos_flush_directory_of(path);
}
