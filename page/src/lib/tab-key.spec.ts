import { describe, expect, it } from 'vitest';
import { isTabKey } from '$lib/tab-key';

describe('isTabKey', () => {
	it.each([
		['Tab', 'Tab', true],
		// Shift+Tab as WebKitGTK reports ISO_Left_Tab.
		['Unidentified', 'Tab', true],
		// A synthetic Tab without a code.
		['Tab', '', true],
		// The physical Tab key mapped to another key by the layout.
		['Escape', 'Tab', false],
		['Unidentified', 'KeyA', false],
		['Unidentified', '', false]
	])('key %s, code %s → %s', (key, code, expected) => {
		expect(isTabKey({ key, code })).toBe(expected);
	});
});
