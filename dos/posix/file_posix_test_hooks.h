// What the layer's own tests may change of its POSIX file services.
#pragma once

// Makes dos_create_unnamed act as on a file system without O_TMPFILE: the
// file lives under a hidden name until it is named.
void use_hidden_names_for_unnamed_files(bool hidden);

// Makes the file system act as FAT does: no O_TMPFILE, no hard links, no
// rename that keeps an existing name.
void refuse_naming_without_replacing(bool refuse);
