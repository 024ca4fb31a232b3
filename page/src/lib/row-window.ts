// Which rows of a long list are drawn: those in view and a few on either
// side. Every row is the same height, so positions follow from the index.

export type RowWindow = { first: number; end: number };

/**
 * The rows [first, end) to draw for a list scrolled to `scrollTop` and
 * `viewHeight` high, whose rows of `rowHeight` start `padding` below its top.
 */
export function rowWindow(
	scrollTop: number,
	viewHeight: number,
	rowHeight: number,
	padding: number,
	count: number,
	overscan: number
): RowWindow {
	if (count === 0 || rowHeight <= 0) return { first: 0, end: 0 };
	const top = Math.floor((scrollTop - padding) / rowHeight);
	const bottom = Math.ceil((scrollTop + viewHeight - padding) / rowHeight);
	const first = Math.min(count, Math.max(0, top - overscan));
	const end = Math.min(count, Math.max(first, bottom + overscan));
	return { first, end };
}
