#pragma once
// The zip extraction's password prompt for interactive callers: an input
// box asking "Please Enter The Password!".

#include "shell/unzip_files.h"

CGUnzipFiles::PasswordPrompt InteractivePasswordPrompt();
