/** A text kept to one line: every line break (CR LF, CR or LF) shows as one space. */
export function oneLine(text: string): string {
	return text.replace(/\r\n|[\r\n]/g, ' ');
}
