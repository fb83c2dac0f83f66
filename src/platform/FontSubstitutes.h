#pragma once

// The faces the windows name that most systems lack ("MS Sans Serif", "Algerian"): their names stay as given,
// and the system's own sans-serif face stands in for them, without a search through every installed face each
// time one is used.
namespace FontSubstitutes {
void install();
}
