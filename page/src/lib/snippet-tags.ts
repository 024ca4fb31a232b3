/**
 * The tags typed as one comma-separated text: each piece trimmed, empty
 * pieces dropped, order kept; null when no tag remains.
 */
export function parseTags(text: string): string[] | null {
	const tags = text
		.split(',')
		.map((piece) => piece.trim())
		.filter((piece) => piece !== '');
	return tags.length > 0 ? tags : null;
}
