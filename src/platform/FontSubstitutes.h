#pragma once

// The faces the windows name that most systems lack ("MS Sans Serif", "Algerian"): their names stay as given.
// Where the system's font is a face of its own, that face stands in for them; where it is only a generic name, the
// platform shows its own pick for the missing face, as it would with the name in front of it.
namespace FontSubstitutes {
void install();
}
