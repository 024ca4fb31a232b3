import { describe, expect, it } from 'vitest';
import { webSearchHost, webSearchUrl } from '$lib/web-search';

describe('webSearchUrl', () => {
	it.each([
		['kavri', 'kavri'],
		[' two words ', '%20two%20words%20'],
		['東京 天気', '%E6%9D%B1%E4%BA%AC%20%E5%A4%A9%E6%B0%97'],
		["-_.!~*'()", "-_.!~*'()"],
		['a&b=c#d?e/f+g%', 'a%26b%3Dc%23d%3Fe%2Ff%2Bg%25'],
		['😀', '%F0%9F%98%80']
	])('%j', (query, encoded) => {
		const url = new URL(webSearchUrl(query));
		expect(url.protocol).toBe('https:');
		expect(url.host).toBe(webSearchHost);
		expect(url.pathname).toBe('/search');
		expect([...url.searchParams.keys()]).toEqual(['q']);
		expect(webSearchUrl(query).split('?q=')[1]).toBe(encoded);
		expect(url.searchParams.get('q')).toBe(query);
	});
});
