// Where the trim settings are kept, and their load, save and start-up step.
#pragma once

#include <string>

#include "core/KnownFolders.h"

struct TTrimSetup;

// "NDSTolvane.ini" beside the program when it exists there, else
// "NDS Kavrel/NDSTolvane.ini" in the application-data folder. Empty when
// neither folder is known.
std::string GetSettingsFileName(const std::string& programFolder = ProgramFolder());

// Fills setup from the file's section "Options"; missing keys, and a missing
// file, give the defaults. readOnly: leave the file untouched (the store
// otherwise rewrites it when freed). A file that is there but cannot be read
// as text leaves setup at the defaults and raises EFOpenError or EReadError
// naming it and the reason: nobody should trim with settings guessed.
void LoadTrimSetup(const std::string& fileName, TTrimSetup& setup, bool readOnly = false);
// Whether the file sets key in the section "Options" (a missing file or
// one that cannot be read sets none), so a value can be said to come from it
// rather than from the defaults.
bool TrimSettingIsSaved(const std::string& fileName, const std::string& key);
// Writes all nine keys to the section "Options". Raises EWriteError (or
// EFCreateError) naming the file when they could not be saved; the file then
// stays as it was.
void SaveTrimSetup(const std::string& fileName, const TTrimSetup& setup);

// The window's start-up step: creates the settings folder, then loads
// TrimSetup from the file or, when there is none, saves the defaults to it.
// A file that cannot be read is left alone, the defaults are used for this
// run, and the error is raised for the error box.
void InitTrimSetup(const std::string& fileName = GetSettingsFileName());
