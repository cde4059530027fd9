#pragma once

// The installed stages in the settings' stage row. The choice of one is kept in the player's options
// ("stage = <id>" in options.txt) while "config.dat" holds stageChoice -2, the test set, as its
// 114-byte layout allows; an options line naming no installed stage leaves the test set
// ("stage_edit") chosen, as before.

// Once the settings are loaded: offers the installed stages and takes up the remembered one (a
// replay's own when one plays; none in a --stage session).
void OfferInstalledStages();
// After a stage was installed while the game runs: the row offers the stages installed now; the
// stage chosen stays chosen.
void RefreshInstalledStages();
// When the settings are left (and saved): remembers the installed stage chosen, or forgets it.
void KeepStageChoice();
