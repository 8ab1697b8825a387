// The answer of a sub of a user script, as every methods factory takes it: a
// negative answer is the script's own failure and ends the run.
#ifndef ZORSCRIPTRESULT_H
#define ZORSCRIPTRESULT_H

// Returns rc when it is 0 or more; otherwise throws error 88 with rc and the
// callback's message.
int zorCheckScriptResult(int rc, const char* message);

#endif
