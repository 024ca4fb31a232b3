import { describe, expect, it } from 'vitest';
import { isDark } from '$lib/theme';

describe('isDark', () => {
	it.each([
		['dark', false, true],
		['dark', true, true],
		['light', true, false],
		['light', false, false],
		['system', true, true],
		['system', false, false],
		['', true, true],
		['Dark', false, false],
		['sepia', true, true]
	])('mode %j with the system dark=%j gives %j', (mode, systemDark, dark) => {
		expect(isDark(mode, () => systemDark)).toBe(dark);
	});

	it.each(['dark', 'light'])('mode %j does not ask the system', (mode) => {
		let asked = false;
		isDark(mode, () => {
			asked = true;
			return false;
		});
		expect(asked).toBe(false);
	});
});
