// A row is one line wide, so only the start of a long text can ever be seen.
// Laying out megabytes of copied text for it would stall the page, so the
// row gets the start alone; the ellipsis of the row still marks the cut.
export const oneLineLimit = 1000;

/** The text, or of a longer one its first `oneLineLimit` UTF-16 units, never half a character. */
export function textStart(text: string): string {
	if (text.length <= oneLineLimit) return text;
	const start = text.slice(0, oneLineLimit);
	// Never keep half of a character made of two UTF-16 units.
	return /[\uD800-\uDBFF]$/.test(start) ? start.slice(0, -1) : start;
}

/** A text kept to one line: every line break (CR LF, CR or LF) shows as one space. */
export function oneLine(text: string): string {
	return textStart(text).replace(/\r\n|[\r\n]/g, ' ');
}
