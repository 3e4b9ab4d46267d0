#pragma once
// What assistive technology reads of a comment tile: a list item named
// "No.12 匿名 3分前" (with its status and a mute), whose description is the
// comment's plain text (or the collapsed line), focused while it carries the
// reader's focus mark. The words are comment_text's.

// Registers the tiles' accessible interface once per process.
void installCommentTileAccessible();
