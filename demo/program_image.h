// Loading the program afresh: every module's initialised data back at its
// start values and the picture blocks pristine, as DOS loading the executable
// would leave them. The runner calls it before each run.
#pragma once

void LoadProgramImage();
