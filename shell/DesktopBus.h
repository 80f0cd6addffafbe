#pragma once
// The desktop's services on the session bus are asked without waiting. One that has not
// answered within this time is given up for the moment, so the window never waits for it.
inline constexpr int DesktopAnswerWithinMs = 2000;
