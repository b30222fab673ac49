// dbmake's rollback record, database.dat.rollback beside the database:
// made before the first byte of an expansion is written, applied when a run
// ends unfinished or a killed run left one, removed once the file is whole.
// Its bytes are formats/rollback_record.h.
#pragma once

#include "dos/step.h"

namespace dbmake {

// A record left by a killed run is undone before anything else.
step undo_unfinished_run();
// A dry run only tells that one is there, and ends.
step tell_unfinished_run();
// Before a new database is made: a record with no database beside it.
step drop_orphan_record();

// Makes the record for this run; a refusal is told.
step make_rollback_record();
void release_record();

// Puts the file back as it was when the run began; says so when it cannot.
void roll_back();

}  // namespace dbmake
