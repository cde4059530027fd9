#pragma once

#include <cstdio>

// The text form of a stage's rules ("rules.txt", as the rules tool reads it): one "<name> <number>"
// line per numeric rule, by the rule's variable name ("scrollSpeed 1.8"); '#' starts a comment.
// A stage with "config.dat" plays by that; one with only "rules.txt" by its text.

// Sets the rules the text names (the others keep their values) from at most 64 KB of `in`. A line
// that names no rule, has no number, or a number outside the rule's range changes nothing and is
// told to `errors` (when given) as "<name>:<line>: message". Returns the number of such lines.
int ReadRulesText(FILE* in, const char* name, FILE* errors);
