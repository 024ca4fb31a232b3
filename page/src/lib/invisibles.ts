// Marks for the blanks of a text, drawn faintly under a snippet text area so
// that spaces and tabs become visible without changing the text itself.

/**
 * One piece of the overlay: text laid out as in the text area, and for a
 * blank the mark shown in its place. Spaces and ideographic spaces keep their
 * own character under the mark, so the overlay wraps, hangs trailing blanks
 * and advances exactly as the text area does; a mark in their stead would
 * move every following character (□ is narrower than U+3000) and would
 * offer no line break where the blank does.
 */
export type InvisibleRun = { text: string; mark: string | null };

const blankMarks: Record<string, string> = { ' ': '\u00b7', '\u3000': '\u25a1' };

/** The overlay's pieces for a text: plain runs, marked blanks, and tabs as an arrow before the tab. */
export function invisibleRuns(text: string | null | undefined): InvisibleRun[] {
	if (!text) return [];
	const runs: InvisibleRun[] = [];
	for (const piece of text.split(/([ \u3000\t])/)) {
		if (piece === '') continue;
		if (piece === '\t') {
			// The tab stays after its arrow, so the following text still lands
			// on a tab stop (one stop later when the arrow fills the last column).
			runs.push({ text: '\u2192\t', mark: null });
		} else {
			runs.push({ text: piece, mark: blankMarks[piece] ?? null });
		}
	}
	return runs;
}

/** The text as the overlay shows it: every space, ideographic space and tab marked; all else unchanged. */
export function showInvisibles(text: string | null | undefined): string {
	return invisibleRuns(text)
		.map((run) => run.mark ?? run.text)
		.join('');
}
