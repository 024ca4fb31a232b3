// The result list's selection rules: which key does what, where a move lands,
// and what a change of the rows leaves selected. The selection is a row
// position; -1 means no row is selected.

export type ListAction = 'next' | 'previous' | 'first' | 'last' | 'activate';

export type ListKey = {
	key: string;
	ctrlKey: boolean;
	metaKey: boolean;
	shiftKey: boolean;
	altKey: boolean;
	isComposing: boolean;
	keyCode: number;
};

/** What a key press means to the list, or null for keys it leaves to the page. */
export function listKeyAction(e: ListKey): ListAction | null {
	switch (e.key) {
		case 'ArrowDown':
		case 'ArrowUp':
			if (e.shiftKey || e.ctrlKey || e.altKey) return null;
			if (e.metaKey) return e.key === 'ArrowDown' ? 'last' : 'first';
			return e.key === 'ArrowDown' ? 'next' : 'previous';
		case 'Home':
			return 'first';
		case 'End':
			return 'last';
		case 'Enter':
			// 229 is what a key press inside an input method's composition reports.
			return e.isComposing || e.keyCode === 229 ? null : 'activate';
	}
	if (!e.ctrlKey) return null;
	const letter = e.key.toLowerCase();
	if (letter === 'n' || letter === 'j') return 'next';
	if (letter === 'p' || letter === 'k') return 'previous';
	return null;
}

/** The position selected after a move over `count` rows; no wrap-around. */
export function moveSelection(action: Exclude<ListAction, 'activate'>, index: number, count: number): number {
	if (count === 0) return index;
	switch (action) {
		case 'next':
			return index < 0 ? 0 : Math.min(index + 1, count - 1);
		case 'previous':
			return index <= 0 ? index : index - 1;
		case 'first':
			return 0;
		case 'last':
			return count - 1;
	}
}

/**
 * The selection after the rows changed from `before` to `after`: kept when
 * rows were only lost at the end (every remaining row keeping its key),
 * cleared when the selected row was among them, else the first row. Keys are
 * worked out only as far as the comparison needs them.
 */
export function selectionAfterRowsChange<T>(
	before: readonly T[],
	after: readonly T[],
	index: number,
	keyOf: (row: T) => string = String
): number {
	let onlyLostAtEnd = after.length <= before.length;
	for (let i = 0; onlyLostAtEnd && i < after.length; i++) {
		onlyLostAtEnd = after[i] === before[i] || keyOf(after[i]) === keyOf(before[i]);
	}
	if (!onlyLostAtEnd) return after.length > 0 ? 0 : -1;
	return index < after.length ? index : -1;
}

/**
 * The list's new scroll offset that shows a whole row with `margin` pixels to
 * spare at the top and bottom, moving as little as possible.
 */
export function scrollTopToShow(
	view: { scrollTop: number; height: number },
	row: { top: number; height: number },
	margin: number
): number {
	if (row.top - margin < view.scrollTop) return Math.max(0, row.top - margin);
	const bottom = row.top + row.height + margin;
	if (bottom > view.scrollTop + view.height) return bottom - view.height;
	return view.scrollTop;
}
