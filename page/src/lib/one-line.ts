// A row is one line wide, so only the start of a long text can ever be seen.
// Laying out megabytes of copied text for it would stall the page, so the
// row gets the start alone; the ellipsis of the row still marks the cut.
export const oneLineLimit = 1000;

/** A text kept to one line: every line break (CR LF, CR or LF) shows as one space. */
export function oneLine(text: string): string {
	let start = text;
	if (text.length > oneLineLimit) {
		start = text.slice(0, oneLineLimit);
		// Never keep half of a character made of two UTF-16 units.
		if (/[\uD800-\uDBFF]$/.test(start)) start = start.slice(0, -1);
	}
	return start.replace(/\r\n|[\r\n]/g, ' ');
}
