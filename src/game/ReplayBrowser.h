#pragma once

// The replay browser, a page of the options overlay: the kept games (GameRecords.h), newest first,
// with stage, date, score, length and result; shot watches one in the running game (from the title
// only: in a paused game it would end the game), C or Delete deletes one (pressed twice), and its
// first row sets how many of the newest games are kept.

enum BrowserResult { BROWSER_STAY, BROWSER_BACK, BROWSER_WATCHING };

// Lists the folder and puts the cursor on the first game (or the keep row when there is none).
void OpenReplayBrowser();
// One frame of the page's input; BROWSER_WATCHING when a replay has started playing.
BrowserResult RunReplayBrowser(bool canWatch);
// The page's rows and hints inside the options panel.
void DrawReplayBrowser(bool canWatch);
