// Tells a pointer that really moved from one that stands still while the
// content moves under it: the web view sends pointer events then too (after
// a scroll, or when rows are drawn anew), at the place the pointer already was.

export type PointerPlace = { clientX: number; clientY: number };

/** A test that is true for an event at another place than the one before it. */
export function pointerMotion(): (e: PointerPlace) => boolean {
	let last: PointerPlace | null = null;
	return (e) => {
		const moved = last === null || last.clientX !== e.clientX || last.clientY !== e.clientY;
		last = { clientX: e.clientX, clientY: e.clientY };
		return moved;
	};
}
